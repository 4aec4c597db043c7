# The pasted-text counts follow the system locale; run them in one with digit grouping.
set_property(TEST tst_PastedTextViews APPEND PROPERTY ENVIRONMENT "LC_ALL=en_US.UTF-8")
