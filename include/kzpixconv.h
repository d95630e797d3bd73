// Black reference, bit reduction and pixel conversions.
#pragma once
