#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

// The slip PDFs stored in MERVA_FIN.TITULO_RECEBER_BOLETO (one row per slip produced for a title,
// the newest the current one), as the slip form writes and reads them on the shared connection.
namespace billing {

struct BoletoGravado
{
    QString Caminho;      // the PDF to store
    QString Origem;       // "A" a document manager's run, "M" by hand
    QStringList Mensagem; // the instruction lines the renderer printed
    QString LocalPagamento;
    std::array<QString, 8> linhasInstrucao; // lines 1 to 8, in order
    QString LinhaDigitavel;
    QString Justificativa;
    double Valor = 0;
    double SequencialTitulo = 0;
};

// Stores the slip: on the credit-bureau item ID_SERASA_PEFIN_ITEM when it is not 0, otherwise as a
// new stored slip of the title with the title's digitable line. Either write is whole or nothing,
// inside the caller's transaction when one is open. True after the writes; failures raise.
bool GravaBoletoGerado(const BoletoGravado& boleto, double ID_SERASA_PEFIN_ITEM);

// The title's current stored PDF written to the temporary folder under its stored file name (a
// plain name: folders dropped, characters a file name cannot carry replaced) or, when it has none,
// NomeArquivoBoleto; the file's full path, empty when there is no stored slip or anything fails.
QString carregarBoleto(double SequencialTitulo);

// Whether the title has a stored slip (whoever stored it).
bool ExisteBoletoGerado(double SequencialTitulo);

// Claims the title for the caller's transaction (its row locked until that transaction ends), so
// that two desktops never decide its slip at once: the second waits, then sees what the first
// stored. Run inside the transaction that decides and stores the slip.
void ReservaTitulo(double SequencialTitulo);

// "Tit", the title's sequence, the digits of the date and time as the system writes them, ".pdf".
QString NomeArquivoBoleto(double SequencialTitulo, const QDateTime& agora = QDateTime::currentDateTime());

} // namespace billing
