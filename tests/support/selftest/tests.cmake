# The harness self-test must fail, and for the right reason.
set_tests_properties(tst_WarningFailsTest PROPERTIES PASS_REGULAR_EXPRESSION
    "FAIL!  : TestWarningFailsTest::brokenBindingFails\\(\\) Received a warning that resulted in a failure")
