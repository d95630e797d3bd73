// The imaging pipeline: context record, stage chain and display thread.
#pragma once
