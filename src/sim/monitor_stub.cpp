// The simulated monitor lives here.
