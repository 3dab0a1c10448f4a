// A DLL for the fake FiveM installation: its headers are what the launcher checks, nothing is called.
extern "C" __declspec(dllexport) int orlo_fake_fivem_module() {
    return 0;
}
