/*
 * Holds four of the formula globals, each starting from the same constant that
 * applyFormulaDefaults() writes back, so start-up and reset values cannot drift apart.
 */
#include "formula/formula_state.h"

int gFormulaSinglePanelTop = kDefaultFormulaSinglePanelTop;
int gFormulaSinglePanelLeft = kDefaultFormulaSinglePanelLeft;
int gFormulaDebug = kDefaultFormulaDebug;
int gFormulaCopyUpperMass = kDefaultFormulaCopyUpperMass;

void applyFormulaDefaults() {
    gFormulaSinglePanelTop = kDefaultFormulaSinglePanelTop;
    gFormulaSinglePanelLeft = kDefaultFormulaSinglePanelLeft;
    gFormulaDebug = kDefaultFormulaDebug;
    gFormulaCopyUpperMass = kDefaultFormulaCopyUpperMass;
}
