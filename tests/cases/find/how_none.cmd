ask how quantum entanglement
