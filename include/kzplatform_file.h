// Files and file mappings of the host system, and the pointer-validity check.
#pragma once
