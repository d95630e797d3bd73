// Raw frame files, BMP files and display bitmaps.
#pragma once
