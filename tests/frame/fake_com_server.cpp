// A loadable library for the component registration routines: a server (it exports the
// registration entry point) or, built with PLAIN_LIBRARY, a library that is not one.
#ifndef PLAIN_LIBRARY
extern "C" __attribute__((visibility("default"))) long DllRegisterServer()
{
    return 0;
}
#endif

extern "C" __attribute__((visibility("default"))) int fakeLibraryVersion()
{
    return 1;
}
