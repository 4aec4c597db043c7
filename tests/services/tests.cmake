# Exported PDF files are opened with poppler in the export test only.
pkg_check_modules(POPPLER_QT6 REQUIRED IMPORTED_TARGET poppler-qt6)
target_link_libraries(tst_ChatExportService PRIVATE PkgConfig::POPPLER_QT6)
