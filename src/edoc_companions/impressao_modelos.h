#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace db {
class Query;
}

// The printing machinery of the document templates (MERVA.MODELO_DOCUMENTO), shared by the
// template form and the CT-e documents dialog: the template's named queries as components of the
// form ("<prefix>" + NOME), the text document written to the temporary folder and merged once per
// record of the master queries, and the preview or print of the merged documents through the
// office program (converted to PDF, opened with the desktop's viewer or printed through the print
// system, waiting for the printer's queue after each document).
class ImpressaoModelos
{
public:
    ImpressaoModelos(QWidget& form, QString prefixo);

    // The temporary folder, with its closing separator.
    static QString diretorioTemporario();

    // "OPENOFFICE" when the office program is installed, "NENHUM" otherwise.
    static QString VerificaSoftware();

    // The template's queries that are not parameter searches, masters first: closed, on the shared
    // connection, with their SQL.
    void CriaConsultasModelo(double id);
    // Takes them off the form.
    void LiberaConsultasModelo(double id);
    // The queries of the template built on the form, masters (no ID_QUERY_MASTER) only when asked.
    QList<db::Query*> consultas(double id, bool somenteMestres) const;

    // Writes the template's file into `pasta` and merges every record of its master queries into a document of
    // its own (each master query in turn, opened when closed and read again when `reabrir`): the last
    // under `nomeArquivo`, the ones before under the name with their place before the extension.
    // A template without master query gives one unmerged document when `semMestreUmDocumento`,
    // none otherwise. Returns the documents' paths.
    QStringList AbreModelo(const QString& pasta, double id, const QByteArray& modelo, const QString& nomeArquivo,
                           bool semMestreUmDocumento, bool reabrir);

    // Shows the documents: converted to PDF, joined into one and opened with the desktop's viewer.
    void visualizar(const QStringList& documentos);
    // Prints each document on the printer (empty: the default one) and waits for the printer's
    // queue to empty before the next. A document that fails is skipped; its failure is raised at
    // the end unless `ignorarFalhas`.
    void imprimir(const QStringList& documentos, const QString& impressora, int copias, bool ignorarFalhas);

    // The messages of a text document that cannot be shown: no office program, or a template that
    // could not be opened or merged (warnings captioned ".:: Advertência ::.").
    static void avisarSemPrograma();
    static void avisarFalhaModelo();
    // The template's register could not be read.
    static void avisarProblemaCadastro();

    // Jobs waiting at the printer; 0 when it cannot be told.
    static int ContaTrabalhosImpressao(const QString& impressora);

private:
    void aguardarImpressora(const QString& impressora);

    QWidget& m_form;
    QString m_prefixo;
};
