// Colour matrix, colour processing and white balance.
#pragma once
