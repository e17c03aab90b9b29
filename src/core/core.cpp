// core layer
