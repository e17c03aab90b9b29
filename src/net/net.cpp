// net layer
