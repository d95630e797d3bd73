// Camera handle table, configuration-file table and the active manager.
#pragma once
