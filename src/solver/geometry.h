// Sky geometry (to be built).
#pragma once
