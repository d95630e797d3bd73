// The double buffer between the capture and display threads.
#pragma once
