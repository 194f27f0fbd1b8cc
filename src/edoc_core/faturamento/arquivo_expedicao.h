#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class DataSet;
} // namespace db

// The customer shipping-data file: the note's expedition data (one row per item read at loading)
// written in the layout agreed with the customer. The data query has one column per layout field,
// in the layout's order, named after the field's description; the name and the column's type
// decide how each value is written ("Texto Fixo...", "Zeros...", "Data...", "...HORA...").
// Both document managers write the file through these routines.

// The value formatters, each one query on DUAL so that the database's own masks apply.
// A number through a database number mask ("0" and "9" digits, a comma for the decimal point).
QString formatarNumeroMascara(const QString& mascara, double valor);
// A "dd/mm/yyyy hh:mm:ss" text through a database date mask ("HH24:MI").
QString formatarDataMascara(const QString& valor, const QString& mascara);
// The value padded with blanks, or cut, to the mask's length (a null or empty value: all blanks).
QString completarTextoMascara(const QString& mascara, const QVariant& valor);

// The layout's file kind ("F", "P", "T", "I", "J", "E"); empty for an unknown layout.
QString buscarFormatoLayoutExpedicao(double idLayout);
// The format texts of the layout's fields, in the layout's order (the data columns' order).
QStringList formatosCamposLayout(double idLayout);

// The extension of a kind's file (".txt", ".json", ".csv"); empty for a letter that writes none.
QString extensaoArquivoExpedicao(const QString& tipo);

// The field being written ("3 - Peso Liquido"), for the message of a failed file.
QString campoExpedicaoEmTrabalho();

// Writes the rows of `dados` (from the first) into `caminho` as kind `tipo`, the fields formatted
// by `formatos` (one per column), in Windows-1252 with CR LF line ends. An empty query gives an
// empty file. An input-output failure raises; the file is closed in every case.
void gravarArquivoExpedicao(db::DataSet& dados, const QString& tipo, const QStringList& formatos,
                            const QString& caminho);
// The four text kinds ("F", "P", "T", "I") of the layout.
void gravarArquivoTextoExpedicao(db::DataSet& dados, const QString& tipo, double idLayout, const QString& caminho);
