/*
 * Only names the reader class, so including it pulls in nothing else.
 */
#pragma once
class Reader;
