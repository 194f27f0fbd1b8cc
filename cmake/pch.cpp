// The one source of the precompiled-header donors (cmake/BuildDefaults.cmake): they compile the
// headers, this file adds nothing.
