// Live task base and the application's event sink.
#pragma once
