#pragma once
// The program's version, from the build (the project version in CMakeLists.txt).
#ifndef IICADJ_VERSION
#define IICADJ_VERSION "0.0.0"
#endif

inline constexpr const char* kIicadjVersion = IICADJ_VERSION;
