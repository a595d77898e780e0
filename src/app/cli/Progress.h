#pragma once

#include <string>

namespace varnel::cli {

// Progress on standard error, drawn only when it is a terminal so that logs
// and pipes get the summary lines alone.
class Progress {
public:
    Progress();
    // "Song (3 of 12)  42% · 4.2× · 01:23 left": timing is the speed and the
    // time left, as far as known.
    void show(const std::string& label, int perTenThousand, const std::string& timing = {});
    // The whole batch's per cent first, then the timing and what runs:
    // "42% · 4.2× · 01:23 left · converting 2 rows: Song, Other".
    void showBatch(int perTenThousand, const std::string& running, const std::string& timing = {});
    void clear();

private:
    // Draws text and suffix unless the label and the whole per cent are as last drawn.
    void update(const std::string& label, int perTenThousand, const std::string& text,
                const std::string& suffix);
    // Cuts text so that the line fits the terminal: a wrapped line would leave
    // its first part behind at the next redraw.
    void draw(const std::string& text, const std::string& suffix);

    bool terminal_;
    bool shown_ = false;
    int lastPercent_ = -1;
    std::string lastLabel_;
};

}  // namespace varnel::cli
