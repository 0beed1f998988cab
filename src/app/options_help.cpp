// The Z dialogue: the 17 print-option questions and the five help pages.
#include "app/options_help.hpp"


#include "app/run_state.hpp"
#include "chains/catalogue.hpp"
#include "report/dialogue_texts.hpp"
#include "text/ascii.hpp"

namespace griv {
namespace {

// Each page ends with its pause prompt, without a line break.
constexpr const char* HELP_PAGES[] = {
    // page 1
    " Il programma di conversione coordinate opera mediante\n"
    " la trasformazione delle coordinate geografiche in\n"
    " coordinate geocentriche (cioe' da coordinate espresse\n"
    " in latitudine, longitudine e quota (sul geoide, o sul\n"
    " livello medio del mare) in coordinate cartesiane\n"
    " rispetto al centro dell'ellissoide adottato come\n"
    " modello della terra (di volta in volta l'ellissoide di\n"
    " Bessel, quello di Hayford o quello WGS84)). In tal\n"
    " modo e' possibile applicare una serie di parametri di\n"
    " roto-traslazione e dilatazione utili a garantire le\n"
    " necessarie trasformazioni tra i nuovi sistemi\n"
    " cartesiani di coordinate. Chiaramente il tutto deve\n"
    " essere tarato in maniera da garantire che alcuni punti\n"
    " particolari svolgano il ruolo di agganciare un sistema\n"
    " di coordinate all'altro (es.: il vertice di Roma Monte\n"
    " Mario, i vertici trigonometrici adottati come poli dei\n"
    " sistemi catastali, ecc.). ----------------->  <RETURN> ",
    // page 2
    " Le trasformazioni di coordinate cosi' \n"
    " ottenute consentono affidabilita' che\n"
    " vanno da alcuni centimetri per la trasformazione di\n"
    " coordinate catastali in coordinate nazionali, a\n"
    " qualche metro per la trasformazione di coordinate\n"
    " European Datum 1950 e WGS84 in coordinate nazionali.\n"
    " Bisogna considerare le modalita' di definizione delle\n"
    " coordinate di tutti questi vertici trigonometrici,\n"
    " tramite operazioni statistiche di compensazione delle\n"
    " reti trigonometriche, ripartendo in tal modo gli\n"
    " inevitabili errori di misura di angoli e distanze e le\n"
    " inevitabili sconnessioni tra triangoli di vertici\n"
    " geodetici. Nella fattispecie, le operazioni di\n"
    " compensazione dei vertici trigonometrici per giungere\n"
    " alla definizione dell'European Datum 1950, hanno\n"
    " coinvolto oltre ai vertici italiani, anche quelli di\n"
    " molti altri paesi europei, provocando ripercussioni\n"
    " sulle coordinate geografiche attribuite ai diversi\n"
    " punti tali che, apparentemente, la distanza tra due\n"
    " qualsiasi punti nel sistema nazionale risulti diversa\n"
    " dalla distanza che, in base alle coordinate attribuite,\n"
    " e' misurabile nel sistema europeo. ------->  <RETURN> ",
    // page 3
    " Partendo dal presupposto che tali punti non si siano\n"
    " spostati dalle loro posizioni reali, appare chiaro che\n"
    " le coordinate attribuite a tali vertici siano solo una\n"
    " misura approssimata della loro posizione su di un\n"
    " pianeta di cui non siamo in grado di conoscere e\n"
    " definire in maniera esatta (e comunque fruibile per\n"
    " gli scopi cartografici) forma e dimensioni. Le\n"
    " trasformazioni da coordinate geografiche in coordinate\n"
    " piane e viceversa avvengono mediante gli algoritmi\n"
    " ufficiali e consolidati in letteratura, e quindi senza\n"
    " alcun errore introdotto (es.: la proiezione di Gauss\n"
    " (o proiezione UTM), proiezione di Cassini-Soldner,\n"
    " ecc.). ------------------------------------>  <RETURN> ",
    // page 4
    " Tutte le coordinate vanno introdotte come\n"
    " richiesto dal programma, con l'eventuale segno\n"
    " negativo subito prima della coordinata, e con la\n"
    " possibilita' di esprimere fino a 4 cifre decimali\n"
    " (anche se chiaramente la cosa non ha molto senso). Per\n"
    " quel che riguarda le coordinate geografiche, queste\n"
    " vengono inserite secondo la notazione: sGGPPSS.SSS\n"
    " dove <s> e' il segno (nel caso sia positivo, si puo'\n"
    " omettere), <GG> sono i gradi, <PP> i primi e <SS.SSS>\n"
    " sono i secondi. Poiche' il programma riconosce i gradi\n"
    " dai primi e dai secondi in base alla posizione delle\n"
    " rispettive cifre rispetto al punto decimale, questo\n"
    " deve essere sempre digitato. Nel caso ad esempio della\n"
    " latitudine di 44 gradi, questa dovra' essere inserita\n"
    " come <440000.> (notare la presenza del punto decimale\n"
    " che consente di \"capire\" che 44 sono gradi, e che vi\n"
    " sono 0 primi e 0 secondi). ---------------->  <RETURN> ",
    // page 5
    " Il programma scrive tutte le coordinate inserite e\n"
    " calcolate nel file GRIV.TXT nella stessa\n"
    " cartella in cui viene eseguito il programma.\n"
    " Tale file e' un file ASCII editabile e modificabile\n"
    " a piacimento, per poterne importare i risultati in altri\n"
    " programmi (Excel, Word, ecc.).Se all'interno della \n"
    " directory da cui si chiama il programma esiste un file\n"
    " GRIV.INP, il programma disabilita la lettura dati\n"
    " dalla tastiera, ed inizia a leggerli dal file.\n"
    " Naturalmente il file GRIV.INP dovra' contenere i\n"
    " dati, nello stesso ordine e con lo stesso formato con cui\n"
    " si inserirebbero da tastiera. Completata l'elaborazione\n"
    " del file GRIV.INP, il programma termina l'esecuzione\n"
    " -------------------------------------------->  <RETURN> ",
};

// Stores the answers in rs.PRINT, which begins again from its defaults, so the choices of an
// earlier visit are lost, not edited. The report writer reads PRINT_OUT, so a change made here
// takes effect only through PUBLISH_SELECTION, which keeps it in its place among the points when a
// pipeline writes them.
bool options(RunState& rs) {
    // Systems never asked about stay on.
    rs.PRINT = PrintSelection{};
    // Question order is not table order: question 2 is gb-west, row 7, while question 4 is ed50,
    // row 2. Hence a search of SYSTEMS for each number. The catalogue's static_assert gives each
    // number exactly one row, so an answer file owes one line per question.
    for (int q = 1; q <= OPTION_QUESTIONS; ++q) {
        for (int i = 0; i < SYSTEM_COUNT; ++i) {
            if (SYSTEMS[i].question != q) continue;
            SAY(rs, system_texts(i).question);
            // At the end of input the answers already stored stand and the other systems keep the
            // setting from the reset: after nine answers, questions 10 to 17 are still on.
            if (!READ_CHAR(rs)) return false;
            // Only N or n switches a line off. READ_CHAR turns an empty line into a blank, so a
            // plain Return leaves the system on. The index is the row in SYSTEMS, not the question
            // number: N to question 2 clears PRINT[7].
            rs.PRINT.PRINT[i] = ascii::upper(rs.MENU_CHOICE) != 'N';
        }
    }
    return true;
}

// Each page waits for one answer, whose content is ignored. Only the end of input cuts the series
// short, so H in an answer file must be followed by five lines; they are consumed even with the
// console switched off, since SAY then prints nothing but READ_CHAR still reads.
bool help(RunState& rs) {
    for (const char* page : HELP_PAGES) {
        // With answers from a file no typed Return follows the pause prompt, so without this break
        // the next page would start on the prompt's line.
        SAY(rs, "\n");
        SAY(rs, page);
        if (!READ_CHAR(rs)) return false;
    }
    return true;
}

}  // namespace

bool OPTIONS_HELP(RunState& rs) {
    SAY(rs,
        "\nSeleziona: <S> per modificare le opzioni di stampa\n"
        "           <H> per l'help sull'uso del programma\n");
    if (!READ_CHAR(rs)) return false;
    // The choice is tested before help or options run, because their own READ_CHAR calls overwrite
    // MENU_CHOICE; afterwards it holds the last answer given there, not H or S.
    switch (ascii::upper(rs.MENU_CHOICE)) {
    case 'H': return help(rs);
    case 'S': return options(rs);
    // Any other answer, an empty line included, changes no selection and still returns true: false
    // is kept for the end of input.
    default: return true;
    }
}

}  // namespace griv
