// Worker threads: created suspended, resumed, paused at safe points, joined.
#pragma once
