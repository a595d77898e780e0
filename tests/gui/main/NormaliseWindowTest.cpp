#include <fstream>

#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "main/JobListModel.h"
#include "main/JobListView.h"

namespace varnel::gui::test {
namespace {

using NormaliseWindow = MainWindowFixture;

}  // namespace

// With normalising stored, a row shows "Measuring" during its first pass, in
// the colour of a working row, not of a failed one; then it converts.
TEST_F(NormaliseWindow, MeasuringRowIsShownAsWorking) {
    std::filesystem::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile()) << "[Loudness]\nNormalise=1\nTarget=-18\n";
    open();
    addFiles({tone("a.wav", 2.0)});
    QStringList seen;
    bool measuringLooksFailed = false;
    QAbstractItemModel* model = main->lv->model();
    QObject::connect(static_cast<JobListModel*>(model), &JobListModel::statusChanged,
                     [&](int row, const QString& status) {
                         seen << status;
                         if (status == "Measuring") {
                             measuringLooksFailed |= model->index(row, JobListModel::StatusColumn)
                                                         .data(Qt::ForegroundRole)
                                                         .isValid();
                         }
                     });
    main->ConvertAll();
    EXPECT_TRUE(seen.contains("Measuring")) << seen.join(", ").toStdString();
    EXPECT_FALSE(measuringLooksFailed);
    EXPECT_EQ(rowStatuses(), QStringList{"Finish"});
}

}  // namespace varnel::gui::test
