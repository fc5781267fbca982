#pragma once
// Former home of the readers' settings and of the program's panel handles; the settings
// are in spectrum/reader_settings.h, the panel handles in program/program_handles.h.
#include "spectrum/reader_settings.h"
