// The generic USB camera: sensor programming, snaps and the trigger over the USB transport.
#pragma once
