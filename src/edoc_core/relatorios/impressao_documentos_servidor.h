#pragma once

#include <QString>
#include <functional>
#include <vector>

class ClienteManagerEdoc;
class IExibirLog;

namespace report {
class Document;
}

// "Imprime" and "Preview" of the server-mode manager: the fiscal-document server renders every
// issued document, on a printer it knows or as a PDF whose address it answers; the PDFs are
// fetched into the temporary folder, merged into one file and opened or printed through the
// desktop. What the server cannot render (not issued yet) is printed here as a conference copy
// (relatorios_conferencia.h), its ids kept in key list 5 (and 25 for CT-e typed by hand). Runs
// without a window; the notices go through avisosUsuario().

// One selected document as the print reads it.
struct DocumentoImpressao
{
    double id = 0;
    QString numero;
    QString serie;
    QString situacao;
    QString chave;
    int forma_emissao = 1;
    bool tarjaCancelada = false; // NF-e: the company prints cancelled notes with their stamp
    bool imprimePdf = false;     // NF-e: the company prints through PDFs rather than the server's printer
    bool manual = false;         // CT-e: typed by hand, never issued
};

// Tells the server whether the DANFE of the notes of key list 1 shows the taxable unit: "1" when one
// of their items is sold in another unit than the taxable one (a server error is raised).
void configurarImpressaoUnidadeTributada(ClienteManagerEdoc& cliente);

// The selection of key list 1 read for printing: notes (NF-e and NFS-e), CT-e, manifests.
std::vector<DocumentoImpressao> lerNotasImpressao();
std::vector<DocumentoImpressao> lerCTesImpressao();
std::vector<DocumentoImpressao> lerMDFesImpressao();

class ImpressaoDocumentosServidor
{
public:
    ImpressaoDocumentosServidor(ClienteManagerEdoc& cliente, IExibirLog& log);

    // The printer chosen on the manager (`retornaImpressoraEdoc`); empty: the server's default.
    QString impressora;
    // The company's city, which names the municipality of NFS-e requests.
    QString cidade;
    // Shows a conference copy in the preview window (`TF_Preview`).
    std::function<void(const report::Document&)> visualizar;
    // Locks (false) and frees (true) the operation buttons while a print runs.
    std::function<void(bool)> habilitarBotoes;

    // "Imprime" of the NF-e and NFS-e pages (`nfse`): printer or PDF mode by the first note.
    void imprimirNotas(const std::vector<DocumentoImpressao>& notas, bool nfse);
    // "Imprime" of the CT-e pages and of the MDF-e page: on the server's printer.
    void imprimirCTe(const std::vector<DocumentoImpressao>& ctes);
    void imprimirMDFe(const std::vector<DocumentoImpressao>& manifestos);
    // "Preview": the issued documents' PDFs merged and opened ("Danfe…", "Dactes…"), then the
    // conference copies of the others. Returns the merged file, empty when there is none.
    QString previewNotas(const std::vector<DocumentoImpressao>& notas, bool nfse);
    QString previewCTe(const std::vector<DocumentoImpressao>& ctes);

    // A document received from others on the DFe page: `acao` "Exportar" is the caller's (it needs
    // the save dialog); "Visualizar" fetches and opens its PDF, "Imprimir" prints it at the
    // server. `especie` "NFE" or "CTE". An EXCEPTION reply is logged in red and the action stops.
    void processarDocumentoImportado(const QString& acao, const QString& especie, const QString& chave,
                                     const QString& numero);

    // The copy counter of the DACTE conference copies' header.
    int contadorDacte = 0;

private:
    QString caminho(const QString& tipo) const;
    // One server print on the chosen printer; false (after the red line) on a failure.
    bool imprimirNoServidor(const QString& tipo, const DocumentoImpressao& documento, bool nfse);
    // The document's PDF into the temporary folder; empty (after the red line) on a failure.
    QString baixarPdf(const QString& tipo, const DocumentoImpressao& documento, bool nfse);
    QString mesclar(const QStringList& arquivos, const QString& prefixo);
    void avisoFinal(const QStringList& naoImpressos, int impressos);
    void conferenciaNotas(bool nfse, bool imprimir);

    ClienteManagerEdoc& m_cliente;
    IExibirLog& m_log;
};
