// Deviant-pixel detection and correction.
#pragma once
