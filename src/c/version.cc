/*
 * Reports the version number the library was compiled with.
 */
#include "chatmind/chatmind_c.h"

extern "C" int chatmind_version(void) { return CHATMIND_C_VERSION; }
