#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace kit {

// One group of a TX2 text: "incluir<nome>" ... "salvar<nome>" (or "INCLUIRPARTE=<nome>" ...
// "SALVARPARTE=<nome>"), its key=value fields in order and the groups opened inside it.
struct GrupoTx2
{
    QString nome;      // as written after "incluir" (may be empty: the NF-e "INCLUIR")
    bool parte = false; // opened by INCLUIRPARTE=
    int linha = 0;
    QList<QPair<QString, QString>> campos;
    QList<GrupoTx2> filhos;

    // The value of a field, key compared without regard to case; empty when absent.
    QString valor(const QString& chave) const;
    bool tem(const QString& chave) const;
};

// A parsed TX2 text: the fields outside every group and the top-level groups, in order.
struct DocumentoTx2
{
    QList<QPair<QString, QString>> campos;
    QList<GrupoTx2> grupos;

    QString valor(const QString& chave) const;
};

// Splits the text into lines (CR, LF), trims each and skips blank ones. "INCLUIR..." opens a group,
// "SALVAR..." closes the innermost one (names compared without regard to case), any other line is
// key=value split at the first "=". An unbalanced or mismatched group, or a line that is neither,
// raises kit::ErroKit "TX2 inválido: ...".
DocumentoTx2 lerTx2(const QString& texto);

// The element name of a TX2 key: the text before its numeric field suffix ("cUF_5" gives "cUF",
// "xNome_rodo_13" gives "xNome", "CNPJ_C02" gives "CNPJ"), in the layout's letter case when the
// name is a known one.
QString nomeElemento(const QString& chave);
// The field number of a MDF-e or CT-e key ("cUF_5" gives 5), or -1.
int numeroCampo(const QString& chave);
// The field code of an NF-e key ("cUF_B02" gives "B02"), empty when there is none.
QString codigoCampo(const QString& chave);

} // namespace kit
