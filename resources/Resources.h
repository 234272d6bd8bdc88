#pragma once

// Registers the compiled-in images under ":/images/" (":/images/home_charge_on.png",
// ":/images/climate_flas.gif"). Call it at start, before the first image is read, from the
// executable and from every test that reads images. Calling it again does nothing.
void evremoteInitResources();
