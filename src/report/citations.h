// References: the citations of the published methods in the result document.
//
// Every result section names the methods it applies by a citation key (the
// authors' surnames, "EtAl" after the first for three authors or more, and
// the year, with a letter when one author has two papers of one year); the
// class turns the key into the citation text and writes it into the result
// document, in the HTML or the XML form as xmlOutput says. Two keys are not
// author names: "QMS_Ref" cites the Gibbs method of gametic phase and
// "Tavimoro" the system itself. An unknown key gives the empty text.
//
// The texts are given ready for markup ('&', '<', '>' and '"' written as
// character entities), so a citation never breaks a result document, also
// when a caller frames the text of get_reference itself.
#pragma once

#include "report/xml_tags.h"

#include <ostream>
#include <span>
#include <string_view>

#include "foundation/my_string.h"

// Result documents of this run are XML when set, HTML otherwise; the run sets
// it from the settings key XMLOutput.

class References {
public:
    // Writes the citation of key. In HTML every framing gives an indented
    // line in italics. In XML framing 0 closes the running data block before
    // the Reference element, 1 writes the element alone and 2 opens a new data
    // block after it, so that a list of citations framed 0, 1 ... 1, 2 stands
    // between two data blocks; any other framing writes nothing in XML.
    References(std::ostream& out, my_string const& key, int framing);
    // Writes "Reference: " and the citation of key; in XML the element stands
    // between a closed and a reopened data block.
    References(std::ostream& out, my_string const& key);

    // The citation text of key (exact, case-sensitive match), ready for
    // markup; the empty text for an unknown key.
    static my_string get_reference(my_string const& key);
};

// One row of the citation table, the text as stored (plain text).
struct Citation {
    std::string_view key;
    std::string_view text;
};

// The citation table, sorted by key.
std::span<Citation const> citation_table();
