#pragma once

#include "platform/kit/componentes.h"

#include <QString>

// The files a component keeps in its XML folder: the signed document of each key it transmits
// (so that an authorisation that comes back later, through a query, still gets its file), the
// authorised document with its protocol ("<key>-mdfe.xml", "-cte.xml", "-nfe.xml"), the documents
// issued in contingency, and the registered events. What the kit knows of a document besides its
// XML comes from them.
namespace kit {

// What the printed document marks: "CANCELADO", "ENCERRADO", "DENEGADO",
// "EMITIDO EM CONTINGÊNCIA" or nothing; and the authorisation when the XML given lacks it.
struct EstadoLocal
{
    QString marca;
    QString nProt;
    QString dhRecbto;
};

class ArquivosKit
{
public:
    ArquivosKit(TipoDocumento tipo, const QString& pasta) : m_tipo(tipo), m_pasta(pasta) {}

    // "<key>-mdfe.xml", "-cte.xml", "-nfe.xml"
    QString arquivoDocumento(const QString& chave) const;

    // Keeps the signed document of each key in `xml` before it goes out (every NF-e of a batch).
    void guardarAssinados(const QString& xml) const;
    // Reads a reply of the authority: every protocol group of an authorisation (cStat 100) gives
    // the file of its key (the signed document kept and the protocol as answered), once; a
    // document registered in contingency (999, 124) leaves its signed document.
    void registrarResposta(const QString& resposta) const;
    // A document issued in contingency, which does not go to the authority.
    void gravarContingencia(const QString& chave, const QString& assinado) const;
    // A registered event ("110111<key>01-procEventoMDFe.xml", "<key>-caneve.xml").
    void gravarEvento(const QString& nome, const QString& conteudo) const;

    EstadoLocal estado(const QString& xml) const;

private:
    QString assinado(const QString& chave) const;
    void gravar(const QString& nome, const QString& conteudo) const;

    TipoDocumento m_tipo;
    QString m_pasta; // ends with "/"; empty: nothing is kept
};

} // namespace kit
