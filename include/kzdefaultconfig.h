// Per-model default camera configurations and model names.
#pragma once
