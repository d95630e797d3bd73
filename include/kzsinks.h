// Ready-made event sinks.
#pragma once
