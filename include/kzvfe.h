// Synchronous display path: a raw frame to a display bitmap in the caller's thread.
#pragma once
