/*
 * Names the calling thread via pthread on Apple and Linux, ignoring it elsewhere.
 */
#include "batch/ThreadName.h"

#include <pthread.h>

namespace dravik::batch {

void SetCurrentThreadName(const char* Name)
{
#if defined(__APPLE__)
    pthread_setname_np(Name);
#elif defined(__linux__)
    pthread_setname_np(pthread_self(), Name);
#else
    (void)Name;
#endif
}

} // namespace dravik::batch
