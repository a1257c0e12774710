#ifndef ZORV_ALDRITH_ORCHESTRA_H
#define ZORV_ALDRITH_ORCHESTRA_H

/* The orchestra: plays a music file through motor controllers in their music-tone mode. Create one
 * with c_Orchestra_Create0, add motor-controller handles as instruments (track i plays on the i-th
 * instrument added), load a file and play it. A playback thread ticks every 10 ms; the song time
 * advances 10 ms per playing tick.
 *
 * Every call that takes a handle returns a result code and answers -601 for a handle that is not (or
 * no longer) a registered orchestra; a non-zero result of the calls below the description is logged.
 * Music codes: -900 file not found, -901 file too short, -902 version too new, -903 file invalid,
 * -904 no music loaded, -905 version too old; -906 is logged when an instrument leaves the music
 * mode during play, which pauses the song. Orchestras are not destroyed by c_DestroyAll. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new orchestra (nothing loaded, no instruments), its playback thread started; NULL when none can
 * be made. */
ZA_API void* c_Orchestra_Create0(void);
/* Stops its playback thread and destroys it: 0, or -601 (not logged). */
ZA_API int32_t c_Orchestra_Destroy(void* handle);
/* The description (empty) and its length; 0 or -601; never logs. */
ZA_API int32_t c_Orchestra_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length);
/* Loads the file from the deploy folder, else from the path as given; -2 for a NULL path. Failure
 * leaves nothing loaded; a song that was playing is silenced either way. */
ZA_API int32_t c_Orchestra_LoadMusic(void* handle, const char* path);
ZA_API int32_t c_Orchestra_Play(void* handle);
ZA_API int32_t c_Orchestra_Stop(void* handle);
ZA_API int32_t c_Orchestra_Pause(void* handle);
/* True while starting or playing. */
ZA_API int32_t c_Orchestra_IsPlaying(void* handle, bool* playing);
/* The song time in ms. */
ZA_API int32_t c_Orchestra_GetCurrentTime(void* handle, int32_t* timeMs);
ZA_API int32_t c_Orchestra_ClearInstruments(void* handle);
/* Appends a motor-controller handle; it is not checked here: a handle that is no motor controller
 * only fails when the player drives it. */
ZA_API int32_t c_Orchestra_AddInstrument(void* handle, void* motorControllerHandle);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* ZORV_ALDRITH_ORCHESTRA_H */
