#pragma once

#include <QString>
#include <QStringList>

// The user's printing preference in the server-mode manager: whether documents are printed by the
// fiscal-document server's printer service ("Utilizar Gerenciador eDoc") and on which of the
// company's printers (`impressoras_edoc`, names separated by ";").

struct ListaImpressorasEdoc
{
    QStringList nomes;
    int selecionada = -1; // -1 when there is none
};

// The trimmed non-blank names of `impressoras`; the last one equal to `impressoraUsuario` is
// selected, else the first.
ListaImpressorasEdoc carregarImpressorasEdoc(const QString& impressoras, const QString& impressoraUsuario);

// The row of the database user in MERVA.USUARIO_PREFERENCIAS.
struct PreferenciaImpressao
{
    bool utilizaImpressaoEdoc = false;
    QString impressora;
};
PreferenciaImpressao lerPreferenciaImpressao();
// Written when the manager closes: a user without a row gets one.
void gravarPreferenciaImpressao(const PreferenciaImpressao& preferencia);
