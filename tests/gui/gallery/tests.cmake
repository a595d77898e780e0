# The skin gallery's window, built from the program's own sources.
if(TARGET gallery)
    varnel_add_test(test_gui_gallery gui/gallery LIBS varnel_skin varnel_gui_dialogs Qt6::Test GUI)
    target_sources(test_gui_gallery PRIVATE
        ${PROJECT_SOURCE_DIR}/src/app/gallery/GalleryWindow.cpp
        ${PROJECT_SOURCE_DIR}/src/app/gallery/GalleryWindow.h)
    target_include_directories(test_gui_gallery PRIVATE ${PROJECT_SOURCE_DIR}/src/app/gallery)
endif()
