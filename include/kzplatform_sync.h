// Critical sections, auto-reset events, waits and Sleep.
#pragma once
