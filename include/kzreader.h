// The configuration file reader.
#pragma once
