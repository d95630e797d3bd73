// The error box and the save dialog, with hooks that tests answer.
#pragma once
