#pragma once

#include "LocalTable.h"

// The data module's tables, each with its fields in order. All are open and empty when
// made, except CountryTable and AccountTable, which start closed: AccountTable is opened
// at start-up, CountryTable only by loading Data/country.dat.

LocalTable MakeAUserTable();    // contacts online
LocalTable MakePUserTable();    // contacts offline
LocalTable MakeCountryTable();  // country numbers and names
LocalTable MakeAccountTable();  // accounts remembered on this computer (fixed fields)
LocalTable MakeMsgFormTable();  // open conversation windows
LocalTable MakeChatFormTable(); // open room windows
LocalTable MakeInfoTable();     // ticker texts
LocalTable MakeRoomTable();     // the user's own room

// Writes the remembered accounts to their file (Data/user.dat) with every Pass field
// empty: a remembered password lives in the PasswordStore, never in this file. As
// SaveTableFile otherwise (an empty table deletes the file).
bool SaveAccountTable(const LocalTable &accounts, const QString &path);

// The Name of the country whose number N equals the code (compared as numbers, so "4"
// finds "004"); empty when the code is not a number above 0 or no country has it.
QString CountryNameOfCode(const LocalTable &countries, const QString &code);

// The N of the country with exactly that Name; empty for an empty name, "0", or an
// unknown name.
QString CountryCodeOfName(const LocalTable &countries, const QString &name);
