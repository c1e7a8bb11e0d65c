#pragma once

// Identifiers of the program's resources, shared by hostlens.rc and the code that loads them.
#define IDI_HOSTLENS 1
