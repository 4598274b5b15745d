/* libstdc++'s os_defines.h asks which glibc it is built on; musl is none. */
#ifndef __GLIBC_PREREQ
#define __GLIBC_PREREQ(major, minor) 0
#endif
