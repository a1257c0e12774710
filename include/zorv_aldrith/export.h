#ifndef ZORV_ALDRITH_EXPORT_H
#define ZORV_ALDRITH_EXPORT_H

/* Marks a function as part of the library's exported interface; everything else is hidden. */
#if defined(__GNUC__)
#define ZA_API __attribute__((visibility("default")))
#else
#define ZA_API
#endif

#endif
