// Camera and raw-file managers: the manager base class, the startup configuration and the raw-file manager.
#pragma once
