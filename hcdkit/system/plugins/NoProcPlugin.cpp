// Test plug-in that exports no HCDProc.
extern "C" int NotTheEntryPoint() {
    return 0;
}
